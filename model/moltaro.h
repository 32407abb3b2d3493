#pragma once
// Handing articles to the outside bidding programs: the Pro program reads "bwmoltar.csv" in
// its folder, the Plus program one article from the registry store; both are started with
// "-bay". Their folders are read from the registry store.
#include <QList>
#include <QString>

struct tArticle;

inline const QString kMoltaroRegistryApp = QStringLiteral("qv9 eBay-Tools");
inline const QString kMoltaroProSection = QStringLiteral("MoltaroPro");
inline const QString kMoltaroPlusSection = QStringLiteral("Moltaro+");
inline const QString kMoltaroCsvName = QStringLiteral("bwmoltar.csv");

// The price handed over: "price", or the Buy-It-Now price when the price is 0.
double f_MoltaroPrice(const tArticle& article);
// A real number in the user's number form (decimal comma in German), no grouping.
QString f_MoltaroNumberText(double value);
// "dd.mm.yyyy hh:nn:ss"; "" without an end.
QString f_MoltaroEndText(const tArticle& article);
// One line: price; bids; title; article number; end; currency id, each field quoted for
// ";"-files. Line breaks in the texts become blanks so that one article stays one line.
QString f_MoltaroCsvLine(const tArticle& article);
// The lines joined by CR LF, no line break after the last.
QString f_MoltaroCsvText(const QList<tArticle>& articles);

// Writes the file into the Pro program's folder and starts the program. Returns the status
// text; a file that cannot be written is a failure and the program is not started (it would
// bid on the articles of an older file).
QString s_HandOverToMoltaroPro(const QList<tArticle>& articles);
// Writes the article's values for the Plus program and starts it; returns the status text.
QString s_HandOverToMoltaroPlus(const tArticle& article);
