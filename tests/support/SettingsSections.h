// Opens a section of the settings page as a person would: a click on its
// segment (the one section an operator may see is shown without a bar). Its
// widgets are there from then on. False when the section cannot be reached.
#pragma once

#include "pages/settings/SettingsPage.h"
#include "uikit/Navigation.h"

#include <QTest>

namespace solvanta::test {

inline bool openSettingsSection(SettingsPage *page, int section)
{
    SegmentedBar *bar = page->segmentBar();
    if (bar->currentIndex() != section) {
        if (!bar->isVisible() || !bar->isSegmentVisible(section)) return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentBox(section).center().toPoint());
    }
    return page->sectionStack()->currentIndex() == section && page->sectionStack()->currentWidget()->isVisible();
}

} // namespace solvanta::test
