// Message boxes one at a time: a message asked for while a box is open waits for it to close.
#include "app/common/OneMessageAtATime.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

TEST(OneMessageAtATime, AMessageAskedForWhileABoxIsOpenWaitsItsTurnInOrder) {
  QStringList events;
  int open = 0;
  int mostOpen = 0;
  ShowMessage shown;
  // The real box runs a local event loop; results arriving meanwhile ask for more boxes.
  shown = oneMessageAtATime([&](QWidget *, const QString &text) {
    ++open;
    mostOpen = std::max(mostOpen, open);
    events << u"open "_s + text;
    if (text == u"first"_s) {
      shown(nullptr, u"second"_s);
      shown(nullptr, u"third"_s);
      events << u"asked while first open"_s;
    }
    events << u"close "_s + text;
    --open;
  });
  shown(nullptr, u"first"_s);
  EXPECT_EQ(mostOpen, 1);
  EXPECT_EQ(events, (QStringList{u"open first"_s, u"asked while first open"_s, u"close first"_s,
                                 u"open second"_s, u"close second"_s, u"open third"_s, u"close third"_s}));
  events.clear();
  shown(nullptr, u"later"_s); // nothing open: shown at once
  EXPECT_EQ(events, (QStringList{u"open later"_s, u"close later"_s}));
}
