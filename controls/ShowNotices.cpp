/*
 * Hands each notice's text, caption and icon to MessageBox, one after another.
 */
#include "controls/ShowNotices.h"

int ShowNotice(const Notice& notice, Prompt::Buttons buttons)
{
    return MessageBox(notice.text, notice.caption, notice.icon, buttons);
}

void ShowNotices(const QList<Notice>& notices)
{
    for (const Notice& n : notices)
        ShowNotice(n);
}
