#pragma once
// Texts of the Qt-free core that people read (message boxes, status and
// progress texts) are marked with CORVANE_TEXT. The mark changes nothing
// here; the translators' tool collects the marked texts (it is told that
// CORVANE_TEXT works like QT_TR_NOOP), and the GUI translates a text where it
// shows it, by its English wording. The command line shows them in English.
#define CORVANE_TEXT(text) text
