#include "HeldInput.h"

namespace {
int heldInput = 0;
}

HoldUserInput::HoldUserInput()
{
    ++heldInput;
}

HoldUserInput::~HoldUserInput()
{
    --heldInput;
}

bool UserInputHeld()
{
    return heldInput > 0;
}
