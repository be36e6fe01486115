#pragma once
// A machine whose name service does not answer: no hosts file, and a name
// server that takes every question and never replies. While an instance
// lives, every lookup of a name in this program (not of a numeric address)
// waits until the instance ends, as such a lookup waits for the resolver's
// time-outs; lookups already waiting end with it, failed.
class NameServiceAway {
public:
    NameServiceAway();
    ~NameServiceAway();
    NameServiceAway(const NameServiceAway&) = delete;
    NameServiceAway& operator=(const NameServiceAway&) = delete;
    // The names looked up while it lived.
    static int NamesAsked();
};
