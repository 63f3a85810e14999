#pragma once

// Placeholder until the wave tables exist.
class OscShape
{
};
