#pragma once
// Qt's own texts in German: the menus of text fields, Qt's file dialog, the system's words
// in socket errors. The program's own texts are German already; these come from Qt's German
// catalogue (qtbase_de) in the system's Qt translations folder, which the package
// qt6-translations-l10n brings.
class QFileDialog;
class QTranslator;

// Loads the catalogue into the application (which owns it); nullptr when there is none here,
// and Qt keeps its English texts. Qt's formats follow German too, whatever the system's locale
// (LANG=C): the default locale becomes German, so that Qt's controls and the kinds of file
// Qt names speak it.
QTranslator* installQtGermanTranslations();

// Qt's own file dialog formats sizes and times by the system's locale, which the program
// cannot change once running: this shows them in German in that dialog ("65 Bytes",
// "14.03.26 09:30"). A native dialog of the desktop keeps the desktop's formats.
void showGermanFormats(QFileDialog& dialog);
