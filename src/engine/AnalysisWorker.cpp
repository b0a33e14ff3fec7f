/*
 * Gives the worker interface's virtual destructor its single out-of-line definition.
 */
#include "engine/AnalysisWorker.h"

namespace kovra {

AnalysisWorker::~AnalysisWorker() = default;

}  // namespace kovra
