#pragma once
// A notice is what the program tells of the work it does by itself (a store,
// a print): it may appear at any moment, while the user types a value or
// reads the chart. It is heard the moment it appears, as a screen reader
// speaks a desktop notification (its title and text, kept in the reader's
// list of notifications), and it leaves the keyboard where the user is: the
// window system is asked not to give it the keyboard, and one that gives it
// anyway as the notice appears has it handed back. The user turns to it as to
// any other window, and puts it away with OK.
class QMessageBox;

// Makes box such a notice; before it is first shown.
void MakeNotice(QMessageBox* box);

// Tells a screen reader the shown notice again, as when it appeared: a new
// cause has joined it.
void AnnounceNotice(QMessageBox* box);
