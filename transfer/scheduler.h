#pragma once
// Starts the next queued transfer when its kind may run now. Called after every event that
// can free or need a channel; each call starts at most one transfer.
void PushNextDownload();
