/*
 * Testing one side is enough, since equal texts are both known.
 */
#include "AdapterIdentity.h"

bool sameAdapter(const AdapterIdentity &a, const AdapterIdentity &b)
{
    return a.known() && a.text == b.text;
}
