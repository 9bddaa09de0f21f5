// What the port list asks of the code that computes the ports' values.
#pragma once

/// Forgets every value, pulse and analog position, and takes up the present port list.
void reset_port_values();
