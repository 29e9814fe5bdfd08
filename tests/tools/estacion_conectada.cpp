// Another station of the store in its own process: opens the database, reads from it,
// says "conectada" and stays connected until its standard input closes.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication a(argc, argv);
    if (argc < 2) return 2;
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "estacion");
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open()) return 1;
    {
        QSqlQuery q(db);
        if (!q.exec("select count(*) from tblcat_productos") || !q.next()) return 1;
    }
    std::printf("conectada\n");
    std::fflush(stdout);
    std::string linea;
    while (std::getline(std::cin, linea)) {
    }
    db.close();
    return 0;
}
