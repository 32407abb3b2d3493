#pragma once
// The XML check: the tester's own parser reads a small document.
#include <QByteArray>
#include <QString>

namespace komptest {

// "XML-CHECK PASSED" when the parser works.
QString f_XmlCheck();

// The text of the first "tag1" below the document, "Element not found" when there is none,
// or the parser's reason when the document does not parse.
QString xmlCheckResult(const QByteArray& document);

} // namespace komptest
