#pragma once

// spandsp's ADSI module and the modems under it, in the order their headers
// need one another, and which of spandsp's FSK modems each caller ID standard
// rides on.

#include "caller_id_message.h"
#include "spandsp_headers.h"

#include <spandsp/async.h>
#include <spandsp/fsk.h>
#include <spandsp/tone_generate.h>

#include <spandsp/adsi.h>

#include <memory>

namespace velatone::telephony::callerid
{
/** Owners of spandsp's states, each freed by its own call. */
template <typename State, int (*release) (State*)>
struct SpandspRelease
{
    void operator() (State* s) const noexcept { release (s); }
};
using AdsiTransmitter = std::unique_ptr<adsi_tx_state_t, SpandspRelease<adsi_tx_state_t, adsi_tx_free>>;
using AdsiReceiver = std::unique_ptr<adsi_rx_state_t, SpandspRelease<adsi_rx_state_t, adsi_rx_free>>;
using FskTransmitter = std::unique_ptr<fsk_tx_state_t, SpandspRelease<fsk_tx_state_t, fsk_tx_free>>;
using FskReceiver = std::unique_ptr<fsk_rx_state_t, SpandspRelease<fsk_rx_state_t, fsk_rx_free>>;

/** The modem spandsp's ADSI transmitter and receiver use for an FSK standard. */
inline const fsk_spec_t& spandspModemOf (Standard standard) noexcept
{
    return preset_fsk_specs[standard == Standard::bell202 ? FSK_BELL202 : FSK_V23CH1];
}
} // namespace velatone::telephony::callerid
