#pragma once
// Everything the product defines: parameter records and mappings, identity,
// file locations and the editor's layout tables.

#include "product/DVNParamDescriptor.h"
#include "product/DVNParamValues.h"
#include "product/KVLLanguage.h"
#include "product/KVLParamSpec.h"
#include "product/ProductIdentity.h"
#include "product/ProductLayout.h"
#include "product/ProductTables.h"
