/* (being laid out) */
#pragma once
