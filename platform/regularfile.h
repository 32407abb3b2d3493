#pragma once
// The files the program reads or writes whole (its data files, the settings, the logs) are
// regular files. What else can stand in such a file's place is never opened: a FIFO holds an
// open until some writer comes, which would hang the start for good; a device gives bytes
// without end; a socket is nobody's file; a symbolic link to nothing (a synced folder not yet
// filled) or a loop of links names no file at all, and a file created through it would land
// where the user never looks. A symbolic link to a regular file is that file.
#include <QString>

#include <sys/types.h>

enum class FilePlace {
    Empty,    // no name at the path (nor a link)
    Regular,  // a regular file, itself or at the end of its links
    Other,    // a folder, FIFO, socket or device, a link to nothing or a loop of links
    Unknown,  // the name could not be looked at (no right to search its folder, ...)
};

// What stands at the path now.
FilePlace f_FilePlace(const QString& path);

// The same look, telling what kind of thing stands there, for a message that names it.
enum class FileStand {
    Empty,
    Regular,
    Folder,
    Pipe,
    Socket,
    Device,
    LinkToNothing,  // a link to nothing or a loop of links
    Unknown,
};
FileStand f_WhatStands(const QString& path);
FilePlace f_PlaceOf(FileStand stand);

// open(2) of the path for a file that is, or with O_CREAT in flags may become, a regular file.
// Nothing that is not one is opened: the open never waits (O_NONBLOCK, then cleared again), and
// the descriptor it gives is checked once more, so that a FIFO put in the file's place after
// the first look is refused as well. Close-on-exec. The descriptor, or -1 with empty set to
// whether nothing stood at the path (only without O_CREAT).
int openRegularFile(const QString& path, int flags, bool* empty = nullptr, mode_t mode = 0666);
