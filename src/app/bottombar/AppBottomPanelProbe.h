#pragma once

class TFAppBottomPanel;

// What the tests read of a TFAppBottomPanel that the bar keeps to itself. Made over the real bar;
// the program itself never makes one.
class AppBottomPanelProbe {
public:
  explicit AppBottomPanelProbe(const TFAppBottomPanel &bar) : m_bar(bar) {}

  // The way to the viewer carries the mark (markViewer).
  bool viewerMarked() const;

private:
  const TFAppBottomPanel &m_bar;
};
