#pragma once
// The asset list: several items selectable at once, uniform item height, and no type-ahead
// search (typing in the list selects nothing).

#include <QListWidget>
#include <QMouseEvent>

#include <functional>

class TAssetListBox : public QListWidget {
 public:
  explicit TAssetListBox(QWidget* parent = nullptr) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::StyledPanel);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
      if (FPressed) FChanged = true;
      else if (OnClick) OnClick();
    });
  }

  // The list's click: a mouse click on an item, whether or not it changes the selection (a
  // second click on the selected item shows it again), and every selection change by keys or
  // by code (code that must not run it blocks the list's signals). Once per click, however
  // often the click changes the selection; the second press of a double click is no click.
  std::function<void()> OnClick;

  void keyboardSearch(const QString&) override {}

  // In the smallest pane the list gives way, down to nothing, so the filter panel above it
  // stays whole.
  QSize minimumSizeHint() const override { return {QListWidget::minimumSizeHint().width(), 0}; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    FPressed = true;
    FChanged = false;
    FPressedItem = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    QListWidget::mousePressEvent(event);
  }

  // Comes after the second press of a double click on the same item: that press is no click.
  // (On another item the list handles it as a press, which is a click.)
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    FPressedItem = nullptr;
    QListWidget::mouseDoubleClickEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QListWidget::mouseReleaseEvent(event);
    if (!FPressed) return;
    FPressed = false;
    const bool onItem = FPressedItem && itemAt(event->position().toPoint()) == FPressedItem;
    if ((FChanged || onItem) && OnClick) OnClick();
  }

 private:
  bool FPressed = false;
  bool FChanged = false;
  QListWidgetItem* FPressedItem = nullptr;
};
