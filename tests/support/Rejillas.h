#pragma once
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>

// Types a value into a cell of a grid and presses Enter, as the user does. `antesDeEnter`
// runs with the value typed and not yet stored. False when the cell did not open an
// editor, or was still in edit after Enter.
inline bool teclearEnCelda(QTableView* grid, const QModelIndex& ix, const QString& texto,
                           const std::function<void()>& antesDeEnter = {}) {
    grid->setCurrentIndex(ix);
    grid->edit(ix);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(ix));
    if (!editor) return false;
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    if (antesDeEnter) antesDeEnter();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid stores the cell once the key is handled
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !grid->indexWidget(ix);
}
