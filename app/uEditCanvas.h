#pragma once
// The editor's drawing surface and its small companions: the design at the
// largest whole zoom that fits (a PRO design laid out as the garment, with
// the template's outlines and part names), the 15 palette slots, the game's
// 159 colours to choose a slot's colour from, and the design at its real
// size. They show a TDesignEdit and pass the pointer on; what a press does
// is the editor screen's to decide.

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

#include "design/uDesignEdit.h"

class TEditCanvas : public QWidget {
public:
    explicit TEditCanvas(QWidget* parent);

    void SetEdit(const TDesignEdit* edit);
    void SetGrid(bool on);
    [[nodiscard]] bool Grid() const { return FGrid; }
    // Design pixels a view pixel takes on the screen now (at least 1).
    [[nodiscard]] int Zoom() const;
    // The part pixel under a widget position; nullopt off the design.
    [[nodiscard]] std::optional<TEditPoint> PointAt(QPoint pos) const;
    // The widget position of the middle of a part pixel.
    [[nodiscard]] QPoint PositionOf(TEditPoint p) const;

    // A press, a move with a button held, a release: the part pixel under
    // the pointer (nullopt off the design) and the button.
    std::function<void(std::optional<TEditPoint>, Qt::MouseButton)> OnPress, OnMove, OnRelease;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QPoint Origin() const;

    const TDesignEdit* FEdit = nullptr;
    bool FGrid = true;
    Qt::MouseButton FButton = Qt::NoButton;
};

// The 15 palette slots, five a row; the current one framed.
class TSlotBar : public QWidget {
public:
    explicit TSlotBar(QWidget* parent);
    void SetEdit(const TDesignEdit* edit);
    void SetCurrent(int slot);
    [[nodiscard]] int Current() const { return FCurrent; }
    [[nodiscard]] QRect SlotRect(int slot) const;
    std::function<void(int slot)> OnChoose;  // a click
    std::function<void(int slot)> OnChange;  // a double-click: change its colour

    static constexpr int Side = 26;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int SlotAt(QPoint pos) const;
    const TDesignEdit* FEdit = nullptr;
    int FCurrent = 0;
};

// The game's palette as the game lays it out for choosing: its sixteen
// groups of nine shades side by side, each group a column from light to
// dark, and the fifteen greys in a row beneath. The colour of the slot
// being changed is framed.
class TColorChooser : public QWidget {
public:
    explicit TColorChooser(QWidget* parent);
    void SetMarked(int code)
    {
        FMarked = code;
        update();
    }
    // The cell of a palette row.
    [[nodiscard]] QRect CellOf(int row) const;
    std::function<void(int code)> OnChoose;

    static constexpr int Cell = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int FMarked = -1;
};

// The design at its real size, one screen pixel a design pixel; a plain
// design also tiled three by three, to see its seams.
class TRealSizeView : public QWidget {
public:
    explicit TRealSizeView(QWidget* parent);
    void SetEdit(const TDesignEdit* edit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TDesignEdit* FEdit = nullptr;
};
