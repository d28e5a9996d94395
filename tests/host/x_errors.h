#pragma once

namespace velatone::host
{
/** Makes X errors harmless to this process, as plug-in hosts do. */
void installHostXErrorHandler();
} // namespace velatone::host
