#pragma once
// What the main window and the about window call to open the windows of the
// print preview, the printer settings and the notes.

// The main window's "Print": opens the "Printer settings" window when it is
// closed, or repaints it when it is open (the stored options shown again and
// the preview redrawn).
void OpenPrinterSettings();
// Loads the "Print Preview" window when it is not loaded (previewOpen 1).
void OpenPrintPreview();
// Closes the preview window (previewOpen 0); nothing when it is closed.
void ClosePrintPreview();

// The main window's "Notes": opens the "Notes" window in notes mode, or,
// when it is open (in either mode), leaves it as it is.
void OpenNotes();
// `note` or the record it belongs to was replaced (a load, a run's start):
// an open "Notes" window in notes mode shows `note` and belongs to the file
// shown now; the question form stays as it is.
void FollowReplacedNotes();
// The about window's "Fax support": the notes window as the question form
// with "Print/Fax".
void OpenFaxSupport();
// The about window's "E-mail support": asks whether a mail program is
// installed; when it is, the question form with "Send as e-mail".
void OpenMailSupport();
