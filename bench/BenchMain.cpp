#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <cstdlib>

// Processors made by the benchmarks keep their Documents folder (presets, clicks) in a
// temporary folder, never in the real home folder.
int main (int argc, char** argv)
{
    const auto documents = juce::File::createTempFile ("borvane-bench-documents");
    documents.createDirectory();
    ::setenv ("BORVANE_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    documents.deleteRecursively();
    return 0;
}
