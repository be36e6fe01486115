/*
 * Holds the one shared set of window hooks and calls the ones filled in.
 */
#include "Hooks.h"

UiHooks& Hooks()
{
    static UiHooks hooks;
    return hooks;
}

void CallHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}
