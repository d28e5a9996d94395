#pragma once

// The parts of spandsp that the line uses. Its umbrella header pulls in the TIFF
// library for fax, so the headers are taken one by one, each after the ones
// whose types it uses without including them.
#include <cstdint>

#include <spandsp/telephony.h>

#include <spandsp/bit_operations.h>
#include <spandsp/complex.h>
#include <spandsp/logging.h>
#include <spandsp/tone_detect.h>

#include <spandsp/super_tone_rx.h>

#include <spandsp/dtmf.h>
#include <spandsp/g711.h>
#include <spandsp/g726.h>
#include <spandsp/gsm0610.h>
