#pragma once
// While the window waits for an answer that what the user does must not
// overtake (the print system's), the event loops that run inside the wait
// (a sweep read letting events run) hold the user's input too; it is taken
// once the wait ends.
class HoldUserInput {
public:
    HoldUserInput();
    ~HoldUserInput();
    HoldUserInput(const HoldUserInput&) = delete;
    HoldUserInput& operator=(const HoldUserInput&) = delete;
};
bool UserInputHeld();
