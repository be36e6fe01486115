#pragma once
// The print system waits as long as a test says while this lives: each rule
// of its bounds holds at any length, so a test of one need not wait for the
// length the program runs.
#include "print/PrintSystem.h"

class PrintLengths {
public:
    explicit PrintLengths(const printsystem::Lengths& lengths) : before_(printsystem::CurrentLengths())
    {
        printsystem::SetLengths(lengths);
    }
    ~PrintLengths() { printsystem::SetLengths(before_); }
    PrintLengths(const PrintLengths&) = delete;
    PrintLengths& operator=(const PrintLengths&) = delete;

    // A question's time short enough that a test waits about a second for a
    // print system that does not answer, long enough for one that answers
    // on a busy machine; the rest in the program's proportions.
    static printsystem::Lengths Short(int answerMs = 1000)
    {
        printsystem::Lengths l;
        l.answerMs = answerMs;
        l.deliveryMs = answerMs / 2;
        l.mostQueuedMs = 3 * answerMs;
        return l;
    }

private:
    printsystem::Lengths before_;
};
