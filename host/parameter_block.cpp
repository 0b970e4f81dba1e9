/*
 * Finds the parameter block through the filter record's parameters handle; null when either is
 * missing.
 */
#include "host/parameter_block.h"

#include "host/text_utils.h"

ParameterBlock* GetParameterBlock(const FilterRecord* filterRecord) {
  if (!filterRecord || !filterRecord->parameters) return nullptr;
  return reinterpret_cast<ParameterBlock*>(*filterRecord->parameters);
}

