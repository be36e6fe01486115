#include "Hooks.h"

UiHooks& Hooks()
{
    static UiHooks hooks;
    return hooks;
}
