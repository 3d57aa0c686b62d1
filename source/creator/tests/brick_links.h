/* Links between the logic bricks of a saved document, made as dragging between their link
 * buttons in the logic editor does: scripts have no way to link bricks. The test reads the
 * document, links, and writes it back, so the reader is started for the whole run here: without
 * the document types registered it clears every pointer of a block it has no reader for, and
 * the objects come back without their bricks. */
#pragma once

#include "document_reader.h"

#include "MEM_guardedalloc.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "logic_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>

/* Not inline: an inline variable no test uses may never be initialized. */
static testing::Environment *const brick_links_reader =
    testing::AddGlobalTestEnvironment(new ReaderStartUp);

/* Sensor number sensor of ob to its controllers of those numbers. */
inline void link_sensor(Object *ob, int sensor, std::initializer_list<int> controllers)
{
  bSensor *sens = static_cast<bSensor *>(QVI_list_link_at(&ob->sensors, sensor));
  ASSERT_NE(sens, nullptr);
  sens->links = static_cast<bController **>(
      MEM_alloc_block_zeroed(sizeof(bController *) * controllers.size(), "sensor links"));
  for (int c : controllers) {
    bController *cont = static_cast<bController *>(QVI_list_link_at(&ob->controllers, c));
    ASSERT_NE(cont, nullptr);
    sens->links[sens->totlinks++] = cont;
  }
}

/* Controller number controller of ob to its actuators of those numbers. */
inline void link_controller(Object *ob, int controller, std::initializer_list<int> actuators)
{
  bController *cont = static_cast<bController *>(QVI_list_link_at(&ob->controllers, controller));
  ASSERT_NE(cont, nullptr);
  cont->links = static_cast<bActuator **>(
      MEM_alloc_block_zeroed(sizeof(bActuator *) * actuators.size(), "controller links"));
  for (int a : actuators) {
    bActuator *act = static_cast<bActuator *>(QVI_list_link_at(&ob->actuators, a));
    ASSERT_NE(act, nullptr);
    cont->links[cont->totlinks++] = act;
  }
}

/* Reads document, lets link make the links in its data and writes it back with the flags it had
 * (such as starting its game at once), which are kept outside the data. */
inline void link_bricks(const std::filesystem::path &document,
                        const std::function<void(Main *main)> &link)
{
  QuorvFileData *qfd = QVO_read_document_file(document.c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  link(qfd->main);
  EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), qfd->fileflags, nullptr), 1);
  QVO_free_document_data(qfd);
}
