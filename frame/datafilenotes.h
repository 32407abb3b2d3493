#pragma once
// Telling the user what the data files tell (core/DataFile.h): the files that cannot be read,
// what came back from the files kept beside them.

// Shows what the data files collected, each in its box.
void s_TellDataFileNotes();
// Makes the program tell what the data files say as soon as they say it, outside a start.
void installDataFileNotesTeller();
