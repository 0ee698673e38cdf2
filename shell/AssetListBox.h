#pragma once
// The asset list: several items selectable at once, uniform item height, and no type-ahead
// search (typing in the list selects nothing).

#include <QListWidget>

class TAssetListBox : public QListWidget {
 public:
  explicit TAssetListBox(QWidget* parent = nullptr) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::StyledPanel);
  }

  void keyboardSearch(const QString&) override {}
};
