#pragma once
// Shows what a core step had to say, through the prompt service.
#include "app/Notice.h"

// One message box with an OK button; returns the answer.
int ShowNotice(const Notice& notice, Prompt::Buttons buttons = Prompt::Ok);
// Each notice in turn.
void ShowNotices(const QList<Notice>& notices);
