#pragma once
// One QR code of a sheet at a time, as large as the view allows with whole
// screen pixels per module, with its place ("1/4" ... "4/4") above it: for
// holding the game's camera up to the screen, which reads a code only when it
// is big and sharp. A click or the arrow keys step to the next or previous
// code, round the sheet.

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <vector>

class TScanView : public QWidget
{
    Q_OBJECT
public:
    explicit TScanView(QWidget* parent = nullptr);

    // sheet holds the codes at symbols (each with its quiet zone, in reading
    // order), module sheet pixels a module. Shows the first code.
    void SetSheet(const QImage& sheet, std::vector<QRect> symbols, int module);
    [[nodiscard]] int Count() const { return int(FSymbols.size()); }
    [[nodiscard]] int Index() const { return FIndex; }
    void SetIndex(int index);
    void Next() { SetIndex(Count() > 0 ? (FIndex + 1) % Count() : 0); }
    void Previous() { SetIndex(Count() > 0 ? (FIndex + Count() - 1) % Count() : 0); }
    // "n/N" of the code shown; empty without codes.
    [[nodiscard]] QString PlaceText() const;
    // Where the code is drawn, in widget coordinates; empty without codes.
    [[nodiscard]] QRect CodeRect() const;
    // Height of the band above the code that holds the place text.
    static constexpr int PlaceBand = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage FSheet;
    std::vector<QRect> FSymbols;
    int FModule = 1;
    int FIndex = 0;
};
