// The key check made between entries while the search runs, the pager
// prompt, and the three requests a key can make (quit, go to, skip drive).
// Requests only set flags; the walk and the drive loop act on them at their
// next check, so the current entry is finished first.
#pragma once

class DirectorySearch;

void requestQuit();
void requestGoTo();
void requestSkip();

// Reads a waiting key (if any) and acts on it. Nonzero tells a running
// content scan to stop reading the current file.
int checkKeys(DirectorySearch& search);
// "Press: <N>on-stop; <P>age; ..." and the answer's effect.
void pagerPrompt();
// The prompt text for the current settings.
const char* pagerPromptText();
