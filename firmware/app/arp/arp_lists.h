// The arpeggiator's held list: its order, its RAND ONCE play order and the pattern length it gives.
#pragma once

#include <stdint.h>

#include "arp.h"

// Removes held entry i; the play order loses its index and the indices above it close up.
void arp_remove_held(Arp& a, int32_t i);
// Appends a pressed note with the next age; its index joins the end of the play order.
void arp_append_held(Arp& a, int32_t note);
// Sorts the held list by note, or by age in PLAYED; in RAND ONCE deals a new play order.
void arp_sort_held(Arp& a);
void arp_update_length(Arp& a);
