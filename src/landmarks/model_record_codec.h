#pragma once

#include "landmarks/model_file.h"

// The header (60 bytes) and the tail (24 bytes) of a model file, field by field in file order.
model_file_hdr decodeModelHeader(const unsigned char* bytes);
void encodeModelHeader(const model_file_hdr& header, unsigned char* bytes);
model_file_tail decodeModelTail(const unsigned char* bytes);
void encodeModelTail(const model_file_tail& tail, unsigned char* bytes);
