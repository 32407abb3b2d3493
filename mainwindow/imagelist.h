#pragma once
// The main window's image list: every header, cell and toolbar picture, addressed by key, and
// the program icon. The pictures are our own SVG drawings compiled into the program.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Every key in the list's order: the eight header pictures, the cell pictures, then the
// toolbar pictures ("watch" serves as cell and toolbar picture and appears once).
const QStringList& ilKeys();
// The key's position in the list, counted from 1; 0 for a key that is not in it. The grid
// counts pictures from 0 and takes this minus 1.
int ilPosition(const QString& key);
// The picture of a key at any size; an empty icon for an unknown key.
QIcon ilIcon(const QString& key);
QPixmap ilPixmap(const QString& key, int size);
// The program's own icon (window, tray, desktop entry).
QIcon programIcon();
