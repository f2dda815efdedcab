#pragma once
// A message that core code hands back to its window: the text, caption and
// icon of one message box. Core code never shows one itself; the window shows
// them in order (ShowNotices, controls/ShowNotices.h).
#include "app/Services.h"

#include <QList>
#include <QString>

struct Notice {
    QString text;
    QString caption; // empty: the program's name
    Prompt::Icon icon = Prompt::NoIcon;

    bool operator==(const Notice&) const = default;
};
