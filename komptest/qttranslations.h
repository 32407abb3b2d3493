#pragma once
// Qt's own texts in German for the tester (the menu of its log's text field). The tester
// links nothing of kobrinta's, so it loads Qt's German catalogue (qtbase_de) itself.
class QTranslator;

namespace komptest {
// nullptr when the catalogue is not there; Qt keeps its English texts then.
QTranslator* installQtGermanTranslations();
} // namespace komptest
