/*
 * Reads a detailed response that has only an id and a null name, then checks its defaults and the
 * full JSON it writes.
 */
#include "domain/quick_responses/parent.h"
#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/quick_responses/quick_response_tree_data.h"

#include <gtest/gtest.h>

using namespace talvora;
using nlohmann::json;

TEST(QuickResponseRecords, Smoke) {
    const auto item = QuickResponseDetailedData::fromJson(json::parse(R"({"id": 5, "name": null})"));
    EXPECT_EQ(item.name(), "");
    // An absent sort becomes -1, which is then written as a number, not null.
    EXPECT_EQ(item.sort(), -1);
    EXPECT_EQ(item.toJson().dump(),
              R"({"id":5,"name":"","sort":-1,"parentId":null,"parent":null,"text":null,"keywords":null,"enableAI":false,"path":null,"children":null,"parentCategoryId":null})");
}
