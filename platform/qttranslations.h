#pragma once
// Qt's own texts in German: the menus of text fields, Qt's file dialog, the system's words
// in socket errors. The program's own texts are German already; these come from Qt's German
// catalogue (qtbase_de) in the system's Qt translations folder, which the package
// qt6-translations-l10n brings.
class QTranslator;

// Loads the catalogue into the application (which owns it); nullptr when there is none here,
// and Qt keeps its English texts.
QTranslator* installQtGermanTranslations();
