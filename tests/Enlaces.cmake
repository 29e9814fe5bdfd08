# What each test links when it needs less than the whole program: "<test> <REGLAS|PANTALLAS>
# <libraries...>". REGLAS: rules libraries alone (no widgets, nothing printed is captured);
# PANTALLAS: the screens it drives and what they link, without the program's shared
# dialogs. A test not listed links the whole program (`app`), as one that makes the shared
# dialogs or opens the main window must.
set(REFA_ENLACES
  "test_anos REGLAS catalog_reglas"
  "test_buscaproductos PANTALLAS catalog"
  "test_buscaproductos_estaciones PANTALLAS catalog"
  "test_catalogos_estaciones PANTALLAS catalog"
  "test_listapartes PANTALLAS catalog"
  "test_marcas PANTALLAS catalog"
  "test_proveedores PANTALLAS catalog"
  "test_usuarios PANTALLAS catalog"
  "test_colorfoco PANTALLAS common"
  "test_credito REGLAS common_reglas"
  "test_filaplegable PANTALLAS common"
  "test_formatos REGLAS common_reglas"
  "test_importeconletra REGLAS common_reglas"
  "test_inventario REGLAS common_reglas"
  "test_planes REGLAS common_reglas"
  "test_centavos PANTALLAS credit"
  "test_cobranza REGLAS credit_reglas"
  "test_conexionremota32 PANTALLAS invoicing"
  "test_factura40 PANTALLAS invoicing"
  "test_timbrado_procesos REGLAS invoicing_reglas"
  "test_integridad PANTALLAS pos"
  "test_valorinventario PANTALLAS pos purchasing"
  "test_bandascondicionales REGLAS printing_reglas"
  "test_codigo39 REGLAS printing_reglas"
  "test_documentos_impresos PANTALLAS credit inventory pos reports"
  "test_motorreportes PANTALLAS printing"
  "test_salidareportes PANTALLAS invoicing"
  "test_servicioimpresion PANTALLAS printing"
  "test_arranque_programa REGLAS db"
  "test_conexion_servidor REGLAS db"
  "test_login_procesos REGLAS common_reglas"
  "test_procesos REGLAS pos_reglas"
  "test_procesos_conexion REGLAS pos_reglas"
  "test_procesos_red REGLAS db"
  "test_compra PANTALLAS purchasing"
  "test_etiquetas_barras REGLAS reports_reglas"
  "test_exportacion_contador PANTALLAS invoicing reports"
  "test_informes REGLAS reports_reglas"
  "test_piezas REGLAS reports_reglas"
  "test_reportes_demo PANTALLAS reports tools"
  "test_copiatienda PANTALLAS tools"
  "test_demo PANTALLAS tools"
  "test_modos PANTALLAS invoicing tools"
)
foreach(e ${REFA_ENLACES})
  string(REPLACE " " ";" e "${e}")
  list(POP_FRONT e prueba)
  set_property(GLOBAL PROPERTY REFA_ENLACES_${prueba} ${e})
endforeach()
