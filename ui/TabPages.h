#pragma once

#include <QTabWidget>

#include <initializer_list>

// Makes the pages children of the tab widget without showing them as tabs.
// A page taken under a tab widget's style sheet later repolishes each of its
// editors, a stall of tens of milliseconds for a full page; adopted once,
// before the window shows, a page comes and goes as a tab for nothing.
inline void AdoptPages(QTabWidget *tabs, std::initializer_list<QWidget *> pages)
{
    const int shown = tabs->count();
    for (QWidget *page : pages)
        tabs->addTab(page, QString());
    while (tabs->count() > shown)
        tabs->removeTab(shown);
}
