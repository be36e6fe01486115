#pragma once
// Closing the program while the print system has reports it has not
// answered for yet (not yet handed to it, or sent and not confirmed): the
// user is told which, and which would not be printed, and may wait for them
// (a bounded time, shown with what it waits for and ended at once on
// request) or close at once. The close names each of them once.

// The longest the close waits: the follow bound of a sheet just sent, and
// the deadline of one still to be handed over.
constexpr int MostCloseWaitMs = 2 * 60 * 1000 + 4000;

// Asks, waits if the user says so, and tells what is still not known or
// did not print; returns at once when no report is open.
void AwaitPrintsAtClose();
