#pragma once
#include <QLayout>
#include <QList>

// A row of controls that folds into more rows when the window is too narrow for it:
// items keep their order, left to right, and a row never grows wider than the space.
// Used for the button rows of the screens, so that every button stays on screen down to
// the smallest main window.
class FilaPlegable : public QLayout {
  public:
    // `llenar`: each row spreads over the whole width (as buttons in a box layout do);
    // otherwise the items keep their preferred widths, from the left.
    explicit FilaPlegable(QWidget* padre = nullptr, int espacio = 6, bool llenar = true);
    ~FilaPlegable() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int ancho) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& r) override;

  private:
    int acomodar(const QRect& r, bool aplicar) const;  // the height the items take in r
    QList<QLayoutItem*> items_;
    int espacio_;
    bool llenar_;
    int ancho_ = 0;  // the width last given
};
