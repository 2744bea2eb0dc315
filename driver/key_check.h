// The key check made between entries while the search runs, the pager
// prompt, and the three requests a key can make (quit, go to, skip drive).
// Requests only set flags; the walk and the drive loop act on them at their
// next check, so the current entry is finished first.
#pragma once

class DirectorySearch;

// Each answers whether the request was made: /! can disable each of them.
bool requestQuit();
bool requestGoTo();
bool requestSkip();

// Reads a waiting key (if any) and acts on it. Nonzero tells a running
// content scan to stop reading the current file; a request that /!
// disabled does nothing, and so does not stop the scan either.
int checkKeys(DirectorySearch& search);
// "Press: <N>on-stop; <P>age; ..." and the answer's effect.
void pagerPrompt();
// The prompt text for the current settings.
const char* pagerPromptText();
