/*
 * Shows each collected data-file note in its own box, and registers this as the teller.
 */
#include "frame/datafilenotes.h"

#include "core/DataFile.h"
#include "platform/messagebox.h"

void s_TellDataFileNotes()
{
    for (const DataFileNote& note : s_TakeDataFileNotes())
        MsgBox(note.text, note.style);
}

void installDataFileNotesTeller()
{
    setDataFileNotesTeller(s_TellDataFileNotes);
}
