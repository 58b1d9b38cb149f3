#include "AdapterIdentity.h"

AdapterIdentity systemAdapterIdentity(const std::string &)
{
    // Qt Serial Port gives a serial number on some systems, but not where it comes from, so
    // nothing here tells one adapter from another for sure.
    return {};
}
